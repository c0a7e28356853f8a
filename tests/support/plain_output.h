// What the command-line programs write to a pipe: UTF-8 (each CP437 byte as
// the character the screen shows for it). Tests compare it with the messages
// as the programs hold them, in CP437.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/host/cp437.h"

// The output back in CP437; bytes that are not UTF-8 fail the test.
inline std::string PipeOutputAsCp437(std::string_view utf8) {
  for (std::string_view rest = utf8; !rest.empty();) {
    const Utf8Step step = DecodeUtf8(rest);
    if (step.status != Utf8Step::Ok) {
      ADD_FAILURE() << "output that is not UTF-8 at byte " << (utf8.size() - rest.size()) << ": "
                    << utf8;
      return std::string(utf8);
    }
    rest.remove_prefix(step.length);
  }
  return Utf8ToCp437(utf8);
}
