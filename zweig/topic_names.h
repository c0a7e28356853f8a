// File names for the texts of new topics, made from their headings (the
// zweig.ini setting NamenAusUeberschriften): 8.3 names in upper case with
// the umlauts spelt out, unique without regard to case against everything
// in the project folder, the names the open project links and the names
// that other projects of the folder link.
#pragma once

#include <string>
#include <string_view>

#include "common/project/topic_record.h"

// The question before D links a topic without a file to such a name.
inline constexpr char kLinkNewTextTitle[] = " Datei ";
std::string LinkNewTextQuestion(std::string_view name);

// A name for a text of the open project (Options.globalPath), made from
// heading; empty when none is free.
std::string NewTextName(std::string_view heading);

// With the setting on: a new topic's record gets the name made from its
// heading. Off, the record stays as it is.
void NameNewTopicText(TopicRecord& record);

// D on a topic without a file: with the setting on, asks whether to link
// the name made from its heading; J links it. Off, or when no name is free,
// nothing is asked (NotOffered).
enum class NameOffer { NotOffered, Linked, Declined };
NameOffer OfferNewTextName(TopicRecord& record);
