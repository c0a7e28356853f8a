// Heading numbers in documents for other programs. They are the numbers of
// the print file, taken to the greatest depth the workshop shows, and stand
// in front of each heading followed by one blank. Reading such a document
// back takes each number off again where it is the number the topic gets.
#pragma once

#include <string>
#include <string_view>

// Numbering depth of exported documents.
constexpr int kDocumentNumberDepth = 20;

// The first line of a Markdown document whose headings zwexport numbered:
// a link reference definition, which no renderer shows, by which zwimport
// knows that the numbers in front of the headings are zwexport's own and
// takes them off again. Without it a number stays part of its heading.
constexpr std::string_view kNumberedMarkdownMark = "[//]: # (ZWEIGWERK: Kapitelnummern)";

// The number of a numbering entry: the entry without its final blank.
std::string_view NumberOfEntry(std::string_view entry);

// How many parts the number at the start of heading has ("1.12.3 Text" and
// "1.12.3" give 3): runs of digits joined by single points and followed by a
// blank or the end. 0 when the heading does not start so.
int LeadingNumberParts(std::string_view heading);

// Takes number off the front of heading when heading is the number alone or
// starts with it and a blank (that one blank goes too). True when it did.
bool StripHeadingNumber(std::string& heading, std::string_view number);
