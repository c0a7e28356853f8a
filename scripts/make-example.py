#!/usr/bin/env python3
"""Writes the example project IMKEREI into examples/: IMKEREI.TRE (185-byte
topic records in pre-order), IMKEREI.TIN (16-bit levels) and the linked text
files, all in code page 437 with CR LF line ends.

Run from anywhere: python3 scripts/make-example.py
"""
import os
import struct
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "examples")
NAME = "IMKEREI"

# (level, heading, file name or "", new page, paragraphs)
TOPICS = [
    (1, "Vorwort", "VORWORT.TXT", 0, [
        "Dieses kleine Handbuch fasst zusammen, was wir in zwanzig Jahren am "
        "Bienenstand hinter dem alten Schulhaus gelernt haben. Es ersetzt "
        "keinen Kurs beim Imkerverein, aber es hilft über die ersten Jahre.",
        "Wer Bienen hält, übernimmt Verantwortung für ein Volk von bis zu "
        "fünfzigtausend Tieren. Geduld, Ruhe und ein wacher Blick sind "
        "wichtiger als teures Gerät.",
    ]),
    (1, "Das Bienenvolk", "VOLK.TXT", 1, [
        "Ein Bienenvolk ist ein Organismus aus vielen Einzeltieren. Keine "
        "Biene kann allein überleben; erst das Zusammenspiel von Königin, "
        "Arbeiterinnen und Drohnen hält das Volk am Leben.",
        "Im Sommer zählt ein starkes Volk vierzig- bis fünfzigtausend Bienen, "
        "im Winter schrumpft es auf etwa zehntausend, die sich in der "
        "Wintertraube gegenseitig wärmen.",
    ]),
    (2, "Die Königin", "KOENIGIN.TXT", 0, [
        "Die Königin ist das einzige voll entwickelte Weibchen im Stock. Sie "
        "legt in der Hochsaison bis zu zweitausend Eier am Tag und lebt drei "
        "bis fünf Jahre.",
        "Ihr Duft, die Königinnensubstanz, hält das Volk zusammen. Fehlt die "
        "Königin, merken es die Bienen nach wenigen Stunden und ziehen aus "
        "jungen Larven eine neue heran.",
    ]),
    (2, "Arbeiterinnen und Drohnen", "ARBEIT.TXT", 0, [
        "Arbeiterinnen durchlaufen ein festes Berufsleben: Putzbiene, Amme, "
        "Baubiene, Wächterin und zuletzt Sammlerin. Im Sommer werden sie nur "
        "etwa sechs Wochen alt.",
        "Drohnen sind die männlichen Bienen. Sie sammeln keinen Nektar und "
        "haben keinen Stachel; ihre einzige Aufgabe ist die Begattung junger "
        "Königinnen. Im Spätsommer werden sie aus dem Stock gedrängt.",
    ]),
    (1, "Das Bienenjahr", "JAHR.TXT", 1, [
        "Die Arbeit am Bienenstand folgt dem Lauf der Jahreszeiten. Wer den "
        "Kalender der Natur kennt, ist den Bienen immer einen Schritt voraus.",
    ]),
    (2, "Frühjahr", "FRUEHJ.TXT", 0, [
        "Sobald die Salweide blüht, beginnt das Volk zu brüten. Jetzt prüft "
        "der Imker bei einer ersten kurzen Durchsicht, ob die Königin lebt "
        "und genügend Futter vorhanden ist.",
        "Im April wird der Honigraum aufgesetzt. Schwache Völker vereinigt "
        "man besser, als sie mühsam durch das Jahr zu päppeln.",
    ]),
    (2, "Sommer und Honigernte", "SOMMER.TXT", 0, [
        "Im Mai und Juni ist Schwarmzeit. Alle sieben bis neun Tage müssen "
        "die Völker auf Weiselzellen kontrolliert werden, sonst zieht die "
        "halbe Mannschaft mit der alten Königin davon.",
        "Geerntet wird nur reifer Honig: die Waben sind zu zwei Dritteln "
        "verdeckelt, und bei der Spritzprobe tropft kein Nektar heraus.",
    ]),
    (3, "Schleudern und Abfüllen", "SCHLEUD.TXT", 0, [
        "Die Waben werden mit der Entdeckelungsgabel geöffnet und in der "
        "Schleuder ausgeschleudert. Der Honig läuft durch ein Doppelsieb in "
        "den Abfüllkübel.",
        "Nach einigen Tagen Ruhe wird der Schaum abgeschöpft. Cremiger Honig "
        "entsteht durch tägliches Rühren, bis er fest zu werden beginnt; "
        "erst dann füllt man ihn in Gläser.",
    ]),
    (2, "Herbst und Winter", "WINTER.TXT", 0, [
        "Nach der letzten Ernte im Juli erhalten die Völker ihr Winterfutter. "
        "Ein Volk braucht für den Winter etwa fünfzehn bis zwanzig Kilogramm "
        "Vorrat.",
        "Im Winter bleibt der Stock geschlossen. Ein Gitter vor dem Flugloch "
        "hält Mäuse fern; ansonsten gilt: Ruhe ist die beste Pflege.",
    ]),
    (1, "Krankheiten", "", 1, []),
    (2, "Die Varroamilbe", "VARROA.TXT", 0, [
        "Die Varroamilbe ist der gefährlichste Schädling der Honigbiene. Sie "
        "vermehrt sich in der verdeckelten Brut und schwächt Bienen und Puppen.",
        "Nach der Ernte wird mit Ameisensäure behandelt, im brutfreien Winter "
        "mit Oxalsäure. Eine Windel unter dem Gitterboden zeigt, wie viele "
        "Milben fallen.",
    ]),
    (2, "Faulbrut und andere Seuchen", "FAULBRUT.TXT", 0, [
        "Die Amerikanische Faulbrut ist eine anzeigepflichtige Seuche. Wer "
        "eingefallene, löchrige Brutdeckel und eine fadenziehende Masse in "
        "den Zellen findet, meldet das sofort dem Veterinäramt.",
    ]),
    (1, "Anhang: Werkzeug und Bezugsquellen", "ANHANG.TXT", 1, [
        "Zur Grundausstattung gehören Schleier, Stockmeißel, Smoker, "
        "Wabenzange und Besen. Handschuhe sind für Anfänger nützlich, "
        "behindern aber das feine Arbeiten.",
        "Beuten, Rähmchen und Mittelwände bekommt man beim Imkerverein oder "
        "im Fachhandel der Kreisstadt.",
    ]),
]


def pascal(text, size):
    data = text.encode("cp437")
    assert len(data) < size, text
    return bytes([len(data)]) + data + bytes(size - 1 - len(data))


def record(heading, file_name, new_page):
    rec = pascal(heading, 161) + pascal(file_name, 13)
    rec += struct.pack("<HHHBBcBB", 1, 1, 1, 63, 0, b"B", new_page, 1)
    assert len(rec) == 185
    return rec


def text_file(heading, paragraphs):
    lines = [heading, ""]
    for i, para in enumerate(paragraphs):
        if i:
            lines.append("")
        lines.extend(textwrap.wrap(para, 63))
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def main():
    os.makedirs(OUT, exist_ok=True)
    tre = b""
    tin = b""
    for level, heading, file_name, new_page, paragraphs in TOPICS:
        tre += record(heading, file_name, new_page)
        tin += struct.pack("<h", level)
        if file_name:
            with open(os.path.join(OUT, file_name), "wb") as f:
                f.write(text_file(heading, paragraphs))
    with open(os.path.join(OUT, NAME + ".TRE"), "wb") as f:
        f.write(tre)
    with open(os.path.join(OUT, NAME + ".TIN"), "wb") as f:
        f.write(tin)


if __name__ == "__main__":
    main()
