#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/,
made from the example project and small cases of the tests. Inputs that
once made a target fail are kept beside them under names of their own
(crash-*); this script leaves those alone. Run from anywhere."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, '..', 'examples')
CORPUS = os.path.join(HERE, 'corpus')


def example(name):
    with open(os.path.join(EXAMPLES, name), 'rb') as f:
        return f.read()


def chunks(*parts):
    """The targets' bundle: each part as a 16-bit little-endian length and its bytes."""
    return b''.join(struct.pack('<H', len(p)) + p for p in parts)


def record(heading, file_name=b'', width=63, indent=0, align=b'B', new_page=0, fmt=1):
    heading = heading[:160]
    return (bytes([len(heading)]) + heading.ljust(160, b'\0') +
            bytes([len(file_name)]) + file_name.ljust(12, b'\0') +
            struct.pack('<HHHBB', 1, 1, 1, width, indent) + align + bytes([new_page, fmt]))


def levels(*values):
    return b''.join(struct.pack('<h', v) for v in values)


def string_field(text, cap):
    return bytes([len(text)]) + text.ljust(cap, b'\0')


def options(project=b'', separator=b'\xc4', scheme=0, path=b'', depth=20, lines=55, left=12,
            top=0, width=63, indent=0, align=b'B', underline=0, term=b'', ignore=1, whole=1,
            init=b'', reset=b'', interpreter=b'/bin/sh', params=b'-c'):
    rec = (string_field(project, 8) + string_field(separator, 255) + bytes([scheme]) +
           string_field(path, 255) + struct.pack('<6H', depth, lines, left, top, width, indent) +
           string_field(align, 255) + bytes([underline]) + string_field(term, 255) +
           bytes([ignore, whole]) + string_field(init, 255) + string_field(reset, 255) +
           string_field(interpreter, 255) + string_field(params, 255))
    assert len(rec) == 2073
    return rec


def project_texts(tre):
    """The texts linked from the records, in file order, each once."""
    names = []
    for at in range(0, len(tre) - 184, 185):
        n = tre[at + 161]
        name = tre[at + 162:at + 162 + n].decode('latin-1')
        if name and name not in names:
            names.append(name)
    return [example(n) for n in names]


def payload_entry(path, data, link=False, mode=0o644):
    """One entry of an unpacking program's payload, checksums included."""
    head = b'ZWE2' + struct.pack('<IIBQI', len(path), mode, 1 if link else 0, len(data),
                                 zlib.crc32(data))
    return head + struct.pack('<I', zlib.crc32(head + path)) + path + data


def payload_program(*entries):
    """A program file: a few bytes, the entries and the trailer."""
    program = b'\x7fELF'
    return (program + b''.join(entries) +
            struct.pack('<QQ', len(program), len(entries)) + b'ZWPAKET2')


def unpack_entries(control, *entries):
    """The unpack target's built form: control chunk, then path and data per entry."""
    parts = [control]
    for path, data, flags in entries:
        parts += [bytes([flags]) + path, data]
    return b'\x01' + chunks(*parts)


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def main():
    tin, tre = example('IMKEREI.TIN'), example('IMKEREI.TRE')
    texts = project_texts(tre)
    # A: A1, A2; B: the pair of the tests, and levels 1, 2, 3, 1.
    small_tre = (record(b'A', b'A.TXT') + record(b'A1') + record(b'A2', b'A2.TXT', align=b'L') +
                 record(b'B', new_page=1))
    small_tin = levels(1, 2, 2, 1)
    small_texts = [b'Erste Zeile\r\nzweite Zeile\r\n', b'x' * 300 + b'\r\n\r\nEnde']

    write('project_files', 'example', chunks(tin, tre))
    write('project_files', 'small', chunks(small_tin, small_tre))
    write('project_files', 'levels-1-2-3-1', chunks(levels(1, 2, 3, 1), small_tre))
    write('project_files', 'short-tin', chunks(levels(1, 2), small_tre))
    write('project_files', 'negative-level', chunks(levels(1, -1, 1, 1), small_tre))
    write('project_files', 'little-heap', chunks(tin, tre, struct.pack('<H', 40)))

    write('options', 'defaults', options())
    write('options', 'settings', options(project=b'IMKEREI', scheme=2, depth=3, lines=20, left=0,
                                         top=20, width=255, indent=127, align=b'R', underline=1,
                                         init=b'27 64', reset=b'27  300'))
    write('options', 'out-of-range', options(project=b'../X', separator=b'\x0c', scheme=7,
                                             depth=0, lines=65535, left=100, top=65535,
                                             width=19, indent=9, align=b'x', underline=2,
                                             init=b'10 a'))
    write('options', 'short', options()[:100])

    write('user_eds', 'entries', b'txt /usr/bin/vi\r\nTXT C:\\EDIT.COM /X\r\ndoc  two\r\n'
                                 b'NOBLANK\r\nverylongextension ' + b'p' * 100 + b'\r\n')
    write('user_eds', 'eleven', b''.join(b'e%d prog%d\n' % (i, i) for i in range(11)))

    write('user_mnu', 'entries', b'Liste ZWSHOW 1\r\nKopie ZWCOPY\r\nDruck LPR 3\r\n'
                                 b'Weit PROGRAMMNAME -1\r\nGross X 99999999999999999999\r\n'
                                 b'Leer  2\r\n' + b'T' * 40 + b' Y 31\r\n')
    write('user_mnu', 'same-letter', b'Alpha A 1\nanders B 1\n')

    write('text_loader', 'example', example('VORWORT.TXT'))
    write('text_loader', 'line-ends', b'abc\r\ndef\nghi\rjkl\r\n\r\n' + b'y' * 300 + b'\r\n')
    write('text_loader', 'ctrl-z', b'vorher\r\nmitten\x1adanach\r\n')
    write('text_loader', 'little-heap', example('ANHANG.TXT') * 4 + b'\r\n\x01')

    write('keys', 'cursor-keys', b'\x00\x1b[A\x1b[B\x1bOP\x1b[11~\x1b[1;5D\x1b[5;5~\x1b[[A'
                                 b'\x1b[3~\x1bOc\x1b[2$\x1b[1^')
    write('keys', 'typed', b'\x55abc\xc3\xa4\xc3\x9f\xe2\x94\x80\x7f\r\n\x1b\x1b\x1bx\xff\x1b[?1;2c')
    write('keys', 'cut-off', b'\xff\x1b[1;5\x1b[\x1bO\xe2\x94')
    write('keys', 'mouse', b'\x02\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;3;4M\x1b[<32;200;90M'
                           b'\x1b[M *%\x1b[M#*%\x1b[M`\xe8!\x1b[<0;1')

    write('formatter', 'justified', bytes([63, 0]) + b'B' + example('VORWORT.TXT'))
    write('formatter', 'narrow-left', bytes([10, 2]) + b'L' + b'abc defg hijkl mn\r\n\r\n')
    write('formatter', 'right-centred', bytes([16, 3]) + b'r' + b'aaa bbb ccc\r\n   \r\nx  \r\n' +
          b'w' * 40 + b'\r\n')
    write('formatter', 'centred-wide', bytes([255, 127]) + b'C' + example('ANHANG.TXT'))
    write('markdown_formatter', 'blocks', bytes([30]) + b'B' +
          b'# Titel\r\n\r\nEin Absatz mit `Code  x` und 5 - 3 = 2 und <i a="1  2">x</i> Worten.\r\n\r\n'
          b'- Punkt eins mit Text\r\n  1. innen mit mehr Text\r\n\r\n> Zitat\r\n\r\n    Code\r\n\r\n'
          b'| a | b |\r\n|---|---|\r\n\r\nHart  \r\numbrochen\r\n\r\n[x]: /y\r\n')
    write('markdown_formatter', 'narrow', bytes([3]) + b'L' + b'a - b\n\n* x y z\n\t\tTab\n\x00\x1aRest')
    write('markdown_document', 'constructs', bytes([2, 1]) +
          '# T\n\nEin "Absatz" -- mit *x* und `"c" --`...\n\n- a\n  1. b\n\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\n'
          '> | q |\n> |---|\n\n<div>x</div>\n\n```\n\'x\' ---\n```\n'.encode())
    write('markdown_document', 'plain', bytes([0, 0]) + b'## a\n\nb *c* [d](e) <f>\n')
    write('formatter', 'width-zero', bytes([0, 5]) + b'B' + b'a b  c\r\n\r\nd')

    write('print_file', 'example', chunks(options(), tin, tre, *texts))
    write('print_file', 'small', chunks(options(depth=1, lines=20, left=0, top=20, width=20,
                                                underline=1, init=b'27 64', reset=b'10 12'),
                                        small_tin, small_tre, *small_texts))
    write('print_file', 'defaults', chunks(b'', small_tin, small_tre, *small_texts))

    write('zwword', 'example', chunks(tin, tre, b'OUT', *texts))
    write('zwword', 'output-is-a-text', chunks(small_tin, small_tre, b'a2', *small_texts))
    write('zwword', 'small', chunks(small_tin, small_tre, b'W', *small_texts))

    write('zwcheck', 'example', chunks(tin, tre, *texts[:4]))
    write('zwcheck', 'problems', chunks(levels(1, 3, 0, 1), small_tre, b'a\x00b\r\n' + b'z' * 260,
                                        b'ok\x1a\x1amore'))

    note = (b'0' * 40 + b' 12 0 0 0 0 1 A.TXT\n' + b'zz 1 2 3\n' + b'f' * 40 +
            b' -1 -1 -1 -1 -1 1 A2.TXT\n')
    write('history', 'example', chunks(b'', tin, tre, *texts[:4]))
    write('history', 'false-note', chunks(note, small_tin, small_tre, *small_texts))
    write('history', 'changes', chunks(b'', small_tin, small_tre, b'eins\r\nzwei\r\n',
                                       b'eins\r\nZwei\r\ndrei'))
    write('history', 'empty', b'')

    write('zweig_ini', 'settings', b'; Kommentar\r\nKapitelnummern = ein\r\nUnbekannt=1\r\n')
    write('zweig_ini', 'writer', b'Woerterbuch = de_AT\r\nTitelwoerter=ja\r\nwoerterbuch=\r\n'
                                 b'Titelwoerter=vielleicht\r\n')
    write('zweig_ini', 'odd', b'kapitelnummern=NEIN\n=\nohne Gleichheitszeichen\n\x00\r' +
          b'x' * 300 + b'\nKapitelnummern=1')
    write('zweig_ini', 'ctrl-z', b'Kapitelnummern=ein\r\n\x1a; alt\r\nTagesziel=500\r\n')

    write('text_replace', 'lines', chunks(b'der Honig\r\nHONIG\nhonigwabe\rHonig\x1aHonig' +
                                          b'x' * 300 + b' Honig', b'Honig',
                                          b'\x01\x05\x02\x01\x03\x01\x04\x01\x05\x01\x06\x01'))
    write('writing_targets', 'targets', b'; ZWEIGWERK: Schreibziele dieses Projektes\r\n'
                                        b'Projektziel=80000\r\nTagesziel=1.500\r\nHeute=2025-01-04 41230\r\n')
    write('writing_targets', 'odd', b'heute=2025-13-40 5\nHeute=2025-01-04\nTagesziel=99999999999\n'
                                    b'Projektziel=.5\n=\n\x00\r' + b'x' * 300 + b'\nHeute=2025-01-04 x\x1a')
    write('spelling', 'markdown', chunks(
        b'# Die K\x94niginn\r\n\r\nText mit `Kode` und [Verweis](http://x.example/abc).\r\n'
        b'```\r\nint x;\r\n```\r\n\r\n    eingeruckt\r\nHonig-Glas, W\x94rter- und usw. A4\r\n',
        b'Kunigunde\r\n  Zarge \r\n\r\nBienenhaus\n', b'Drohnenbrut'))
    write('spelling', 'odd', chunks(b'<span>``a`b``~~~\r\n~~~\r\n[x]: y\r\n-a- --b-- ' + b'x' * 300,
                                    b'x' * 300 + b'\r\nWort', b'neu\r\nzwei'))
    write('text_kind', 'markdown', b'; ZWEIGWERK: Art der Texte dieses Projektes\r\nTextart=Markdown\r\n')
    write('text_kind', 'odd', b'Ziel=300\ntextart = MD\n=\n\x00\r' + b'x' * 300 + b'\nTextart=Text\x1aRest')

    write('zwimport', 'markdown', b'\x00Vorwort ohne Kapitel.\n\n# Eins\n\nText *betont* und `Code`.\n\n'
                                  b'## Eins.Eins\n\n> Zitat\n\n- Punkt\n- [Verweis](http://x)\n\n'
                                  b'    Code\n\n---\n\n#### Tief\n\n# Zwei\n')
    write('zwimport', 'opml', b'\x01<?xml version="1.0"?>\n<opml version="2.0"><head/><body>\n'
                              b'<outline text="Eins" _note="Zeile&#10;zweite">\n'
                              b'<outline text="Eins &amp; mehr"/></outline>\n'
                              b'<outline text="Zwei&#13;&#10;Zeilen" _note=""/>\n</body></opml>\n')

    no_flip = struct.pack('<IBB', 0, 0, 0)
    write('unpack_payload', 'raw', b'\x00' + payload_program(
        payload_entry(b'projekte/IMKEREI.TRE', tre[:185]),
        payload_entry(b'programme/man/man1/zweig.1', b'.TH ZWEIG 1\n'),
        payload_entry(b'programme/zwexport', b'toola', link=True, mode=0o777)))
    write('unpack_payload', 'parts', unpack_entries(
        no_flip, (b'projekte/VORWORT.TXT', example('VORWORT.TXT')[:200], 0),
        (b'programme/man/man1/zweig.1', b'.TH ZWEIG 1\n', 0x3e), (b'programme/zwexport', b'toola', 1)))
    # A byte of A.TXT's data (header 29, path 10, data from 39).
    write('unpack_payload', 'flipped-data', unpack_entries(
        struct.pack('<IBB', 41, 1, 0), (b'sub/A.TXT', b'Hallo', 0), (b'B.TXT', b'Welt', 0)))
    write('unpack_payload', 'planted-link', unpack_entries(
        struct.pack('<IBB', 0, 0, 1), (b'man/man1/zweig.1', b'.TH\n', 0), (b'x', b'y', 0)))
    write('unpack_payload', 'link-out', unpack_entries(
        no_flip, (b'a', b'/outside', 1), (b'a/f', b'escaped', 0)))
    write('unpack_payload', 'through-own-link', unpack_entries(
        no_flip, (b'sub/keep', b'1', 0), (b'a', b'sub', 1), (b'a/f', b'2', 0)))


if __name__ == '__main__':
    main()
