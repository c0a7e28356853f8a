#include "common/host/keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

namespace {

std::string Ext(uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::string pc;  // "" = ignored
};

// Sequences as real terminals send them; every key of the PC key table is
// reached from each family that has it.
const KeyCase kCases[] = {
    // xterm (normal cursor mode, as without keypad transmit)
    {"xterm", "\x1b[A", Ext(scan::Up)},
    {"xterm", "\x1b[B", Ext(scan::Down)},
    {"xterm", "\x1b[C", Ext(scan::Right)},
    {"xterm", "\x1b[D", Ext(scan::Left)},
    {"xterm", "\x1b[H", Ext(scan::Home)},
    {"xterm", "\x1b[F", Ext(scan::End)},
    {"xterm", "\x1b[5~", Ext(scan::PgUp)},
    {"xterm", "\x1b[6~", Ext(scan::PgDn)},
    {"xterm", "\x1b[2~", Ext(scan::Ins)},
    {"xterm", "\x1b[3~", Ext(scan::Del)},
    {"xterm", "\x1bOP", Ext(scan::F1)},
    {"xterm", "\x1bOQ", Ext(scan::F2)},
    {"xterm", "\x1bOR", Ext(scan::F3)},
    {"xterm", "\x1bOS", Ext(scan::F4)},
    {"xterm", "\x1b[15~", Ext(scan::F5)},
    {"xterm", "\x1b[17~", Ext(scan::F6)},
    {"xterm", "\x1b[18~", Ext(scan::F7)},
    {"xterm", "\x1b[19~", Ext(scan::F8)},
    {"xterm", "\x1b[20~", Ext(scan::F9)},
    {"xterm", "\x1b[21~", Ext(scan::F10)},
    {"xterm", "\x1b[23~", Ext(scan::F11)},
    {"xterm", "\x1b[24~", Ext(scan::F12)},
    {"xterm", "\x1b[1;5D", Ext(scan::CtrlLeft)},
    {"xterm", "\x1b[1;5C", Ext(scan::CtrlRight)},
    {"xterm", "\x1b[1;5H", Ext(scan::CtrlHome)},
    {"xterm", "\x1b[1;5F", Ext(scan::CtrlEnd)},
    {"xterm", "\x1b[5;5~", Ext(scan::CtrlPgUp)},
    {"xterm", "\x1b[6;5~", Ext(scan::CtrlPgDn)},
    {"xterm Ctrl-Shift", "\x1b[1;6D", Ext(scan::CtrlLeft)},
    {"xterm Shift", "\x1b[1;2A", Ext(scan::Up)},
    {"xterm Shift", "\x1b[2;2~", Ext(scan::Ins)},
    {"old xterm", "\x1b[5D", Ext(scan::CtrlLeft)},
    {"old xterm", "\x1bO5C", Ext(scan::CtrlRight)},
    // application cursor mode (terminfo strings of xterm, tmux, screen)
    {"xterm app", "\x1bOA", Ext(scan::Up)},
    {"xterm app", "\x1bOB", Ext(scan::Down)},
    {"xterm app", "\x1bOC", Ext(scan::Right)},
    {"xterm app", "\x1bOD", Ext(scan::Left)},
    {"xterm app", "\x1bOH", Ext(scan::Home)},
    {"xterm app", "\x1bOF", Ext(scan::End)},
    {"keypad app", "\x1bOM", "\r"},
    {"keypad app", "\x1bOq", "1"},
    {"keypad app", "\x1bOk", "+"},
    // tmux / screen
    {"tmux", "\x1b[1~", Ext(scan::Home)},
    {"tmux", "\x1b[4~", Ext(scan::End)},
    {"tmux", "\x1b[1;5D", Ext(scan::CtrlLeft)},
    {"tmux", "\x1b[6;5~", Ext(scan::CtrlPgDn)},
    // Linux console
    {"linux", "\x1b[[A", Ext(scan::F1)},
    {"linux", "\x1b[[B", Ext(scan::F2)},
    {"linux", "\x1b[[C", Ext(scan::F3)},
    {"linux", "\x1b[[D", Ext(scan::F4)},
    {"linux", "\x1b[[E", Ext(scan::F5)},
    {"linux", "\x1b[17~", Ext(scan::F6)},
    {"linux", "\x1b[21~", Ext(scan::F10)},
    {"linux", "\x1b[23~", Ext(scan::F11)},
    {"linux", "\x1b[24~", Ext(scan::F12)},
    // rxvt
    {"rxvt", "\x1b[7~", Ext(scan::Home)},
    {"rxvt", "\x1b[8~", Ext(scan::End)},
    {"rxvt", "\x1b[11~", Ext(scan::F1)},
    {"rxvt", "\x1b[14~", Ext(scan::F4)},
    {"rxvt", "\x1bOd", Ext(scan::CtrlLeft)},
    {"rxvt", "\x1bOc", Ext(scan::CtrlRight)},
    {"rxvt", "\x1b[5^", Ext(scan::CtrlPgUp)},
    {"rxvt", "\x1b[6^", Ext(scan::CtrlPgDn)},
    {"rxvt", "\x1b[7^", Ext(scan::CtrlHome)},
    {"rxvt", "\x1b[8^", Ext(scan::CtrlEnd)},
    {"rxvt Shift", "\x1b[a", Ext(scan::Up)},
    {"rxvt Shift", "\x1b[2$", Ext(scan::Ins)},
    // ordinary keys
    {"any", "a", "a"},
    {"any", "~", "~"},
    {"any", "\x7f", "\x08"},
    {"any", "\x08", "\x08"},
    {"any", "\r", "\r"},
    {"any", "\n", "\n"},  // Ctrl-J, not Enter
    {"any", "\t", "\t"},
    {"any", "\x01", "\x01"},        // Ctrl-A
    {"any", "\x03", "\x03"},        // Ctrl-C
    {"any", "\x11", "\x11"},        // Ctrl-Q
    {"any", "\x13", "\x13"},        // Ctrl-S
    {"any", "\x1a", "\x1a"},        // Ctrl-Z
    {"any", "\x1c", "\x1c"},        // Ctrl-Backslash
    {"UTF-8", "\xc3\xa4", "\x84"},  // ä
    {"UTF-8", "\xc3\x9c", "\x9a"},  // Ü
    {"UTF-8", "\xc3\x9f", "\xe1"},  // ß
    {"UTF-8", "\xc2\xa7", "\x15"},  // § as the German PC keyboard types it
    {"UTF-8", "\xc2\xb0", "\xf8"},  // °
    // Alt-Backspace, the one Alt key with a PC code
    {"Alt-Backspace", "\x1b\x7f", Ext(scan::AltBackspace)},
    {"Alt-Backspace (BS)", "\x1b\x08", Ext(scan::AltBackspace)},
    // ignored
    {"UTF-8 no code", "\xe2\x98\x83", ""},          // snowman
    {"UTF-8 no code", "\xf0\x9f\x98\x80", ""},      // emoji
    {"UTF-8 control glyph", "\xe2\x86\x92", "->"},  // → would be Ctrl-Z: its stand-in
    {"UTF-8 control glyph without a stand-in", "\xe2\x99\xa5", ""},  // ♥ would be Ctrl-C
    {"invalid UTF-8", "\xff", ""},
    {"Ctrl-Space", std::string(1, '\0'), ""},
    {"Alt-x", "\x1bx", ""},
    {"Alt-Left", "\x1b[1;3D", ""},
    {"Shift-F1", "\x1b[1;2P", ""},
    {"Ctrl-F5", "\x1b[15;5~", ""},
    {"Ctrl-Up", "\x1b[1;5A", ""},
    {"Ctrl-Del", "\x1b[3;5~", ""},
    {"Shift-Tab", "\x1b[Z", ""},
    {"keypad 5", "\x1b[E", ""},
    {"unknown", "\x1b[99~", ""},
    {"focus in", "\x1b[I", ""},
    {"device attributes", "\x1b[?62;22c", ""},
};

TEST(DecodeKey, SequencesOfRealTerminals) {
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(std::string(c.terminal) + " " + testing::PrintToString(c.bytes));
    // The key is followed by more input: exactly its bytes are consumed.
    std::string input = c.bytes + "z";
    KeyDecode d = DecodeKey(input, false);
    EXPECT_EQ(d.status, KeyDecode::Complete);
    EXPECT_EQ(d.consumed, c.bytes.size());
    EXPECT_EQ(d.pcBytes, c.pc);
  }
}

// Characters the code page lacks, typed or pasted: their usual stand-in.
TEST(DecodeKey, CharactersWithoutACodeGiveTheirStandIn) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xe2\x80\x9e", "\""},   // „
      {"\xe2\x80\x9c", "\""},   // “
      {"\xe2\x80\x9d", "\""},   // ”
      {"\xe2\x80\x9a", "'"},    // ‚
      {"\xe2\x80\x98", "'"},    // ‘
      {"\xe2\x80\x99", "'"},    // ’
      {"\xc2\xb4", "'"},        // ´
      {"\xe2\x80\x93", "--"},   // –
      {"\xe2\x80\x94", "---"},  // —
      {"\xe2\x88\x92", "-"},    // minus sign
      {"\xe2\x80\xa6", "..."},  // …
      {"\xe2\x82\xac", "EUR"},  // €
      {"\xc3\x80", "A"},        // À
      {"\xc3\xa3", "a"},        // ã
      {"\xc3\x98", "O"},        // Ø
      {"\xc3\xb8", "o"},        // ø
      {"\xc4\x8d", "c"},        // č
      {"\xc5\x81", "L"},        // Ł
      {"\xc5\xbe", "z"},        // ž
      {"\xc8\x99", "s"},        // ș
      {"\xc3\xa9", "\x82"},     // é has a code of its own
      {"\xc3\x86", "\x92"},     // Æ too
  };
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    KeyDecode typed = DecodeKey(bytes + "z", false);
    EXPECT_EQ(typed.consumed, bytes.size());
    EXPECT_EQ(typed.pcBytes, keys);
    EXPECT_EQ(DecodePastedText(bytes, true).pcBytes, keys);
  }
}

TEST(DecodeKey, IncompleteSequencesWaitThenGiveUp) {
  const std::string partial[] = {"\x1b",   "\x1b[", "\x1b[1;5", "\x1bO",
                                 "\x1b[[", "\xc3",  "\xe2\x82"};
  for (const std::string& bytes : partial) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(DecodeKey(bytes, false).status, KeyDecode::NeedMore);
    KeyDecode d = DecodeKey(bytes, true);
    EXPECT_EQ(d.status, KeyDecode::Complete);
    EXPECT_EQ(d.consumed, bytes.size());
    EXPECT_EQ(d.pcBytes, bytes == "\x1b" ? "\x1b" : "");
  }
}

TEST(DecodeKey, EscKeyAndBursts) {
  // Esc pressed twice: the first one is a key of its own.
  KeyDecode d = DecodeKey("\x1b\x1b", false);
  EXPECT_EQ(d.consumed, 1u);
  EXPECT_EQ(d.pcBytes, "\x1b");
  // Several keys in one read come out one at a time.
  std::string burst = "\x1b[Ax\x1b[[A";
  std::string pc;
  while (!burst.empty()) {
    KeyDecode k = DecodeKey(burst, true);
    ASSERT_GT(k.consumed, 0u);
    pc += k.pcBytes;
    burst.erase(0, k.consumed);
  }
  EXPECT_EQ(pc, Ext(scan::Up) + "x" + Ext(scan::F1));
  // A sequence broken by a control byte drops only its start.
  d = DecodeKey("\x1b[1\r", false);
  EXPECT_EQ(d.consumed, 3u);
  EXPECT_EQ(d.pcBytes, "");
}

// A sequence cut off by a byte below 32 (an Esc that starts the next one, or
// a control key typed after it) is dropped up to that byte; what follows is
// decoded afresh. Mouse reports show as [m].
TEST(DecodeKey, ControlByteEndsACutOffSequence) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[M\x1b[MLJ", ""},  // two cut-off X10 reports: neither L nor J is a key
      {"\x1b[M\x1b[M *%x", "[m]x"},
      {"\x1b[M\x1b[<0;5;5M", "[m]"},  // X10 cut off by an SGR report
      {"\x1b[M *\r", "\r"},
      {"\x1b[M \013D", "\013D"},                // Ctrl-K D
      {std::string("\x1b[M\0ab", 6), "ab"},     // 0 stands for a cell, never a button
      {std::string("\x1b[M \0%x", 7), "[m]x"},  // a cell beyond the 223rd
      {std::string("\x1b[M`\0\001x", 7), "\001x"},
      {"\x1b[<0;10\x1b[<0;10;5M", "[m]"},
      {"\x1b[<0;10\013D", "\013D"},
      {"\x1b[1;5\x1b[B", Ext(scan::Down)},
      {"\x1b[15\x1b", "\x1b"},
      {"\x1bO\x1b[B", Ext(scan::Down)},
      {"\x1bO1\r", "\r"},
      {"\x1b[[\x1b[B", Ext(scan::Down)},
      {"\x1b[[\t", "\t"},
  };
  for (const auto& [bytes, keys] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    std::string_view rest = bytes;
    std::string got;
    while (!rest.empty()) {
      KeyDecode d = DecodeKey(rest, true);
      ASSERT_GE(d.consumed, 1u);
      got += d.mark == KeyDecode::Mouse ? "[m]" : d.pcBytes;
      rest.remove_prefix(d.consumed);
    }
    EXPECT_EQ(got, keys);
  }
}

TEST(DecodeKey, TerminalTableComesFirst) {
  std::vector<KeySequence> table = {{"\x1b[4~", Ext(scan::F12)}, {"\x1b[25~X", Ext(scan::F11)}};
  KeyDecode d = DecodeKey("\x1b[4~", false, table);
  EXPECT_EQ(d.pcBytes, Ext(scan::F12));
  EXPECT_EQ(d.consumed, 4u);
  // Not in the table: the built-in forms.
  EXPECT_EQ(DecodeKey("\x1b[1;5D", false, table).pcBytes, Ext(scan::CtrlLeft));
  // A prefix of a table entry waits, though the built-in forms would not.
  EXPECT_EQ(DecodeKey("\x1b[25~", false, table).status, KeyDecode::NeedMore);
  d = DecodeKey("\x1b[25~", true, table);
  EXPECT_EQ(d.status, KeyDecode::Complete);
  EXPECT_EQ(d.consumed, 5u);
}

}  // namespace

namespace {

// Random bytes, as a confused terminal or a paste might send them: decoding
// always moves on (no endless wait, no read past the input) and every key it
// yields is an ordinary CP437 byte or 0 with a scan code.
// Pasted text is never a key: its bytes are characters, Tab or CR.
TEST(DecodeKey, RandomBytesAlwaysMoveOn) {
  std::mt19937 random(437);
  for (int round = 0; round < 2000; ++round) {
    std::string input(1 + random() % 12, '\0');
    for (char& c : input) {
      const unsigned pick = random() % 4;
      c = static_cast<char>(pick == 0 ? 0x1B : pick == 1 ? '[' : random());
    }
    for (bool pasted : {false, true}) {
      std::string_view rest = input;
      while (!rest.empty()) {
        KeyDecode step = pasted ? DecodePastedText(rest, true) : DecodeKey(rest, true);
        ASSERT_EQ(step.status, KeyDecode::Complete);
        ASSERT_GE(step.consumed, 1u);
        ASSERT_LE(step.consumed, rest.size());
        if (pasted) {
          for (char c : step.pcBytes) {
            auto b = static_cast<uint8_t>(c);
            EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\t' || b == 0x14 || b == 0x15) << +b;
          }
        } else if (!step.pcBytes.empty() && step.pcBytes[0] == '\0') {
          EXPECT_EQ(step.pcBytes.size(), 2u);
        } else {
          EXPECT_LE(step.pcBytes.size(), 3u);  // a key or a stand-in
          EXPECT_EQ(step.pcBytes.find('\0'), std::string::npos);
        }
        rest.remove_prefix(step.consumed);
      }
    }
  }
}

}  // namespace
