// The other projects of a folder and the texts they link. A project finds
// its linked texts in its own folder, so two projects of one folder that
// link the same name share one text: a change made for one of them changes
// the other. This tells which names of a project are linked elsewhere.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

// For each of texts (upper-case bare names) that another project of the
// folder links: the names of those projects (upper case, in name order).
using ProjectsByText = std::map<std::string, std::vector<std::string>>;

// Looks through the projects of folder (a directory prefix, empty or ending
// in "/"): every NAME.TRE with a NAME.TIN whose name can be a project name
// (1 to 8 characters, no "."), except the file ownTrePath names under any
// spelling (the project asking; it may not exist yet). A subtree file saved
// in the folder counts as a project, since its topics link the folder's
// texts as well. Each pair is read as the project reader reads it, record by
// record beside its levels up to a level below 0, and only until every name
// asked for was found in it: memory stays bounded by the names asked for,
// whatever the size of the projects. Linked names are compared without
// regard to case. A folder that cannot be listed gives nothing.
ProjectsByText OtherProjectsLinking(const std::string& folder, const std::string& ownTrePath,
                                    const std::set<std::string>& texts);

// How messages name the projects that also link a text (CP437): "zum
// Projekt A", "zu den Projekten A und B", "zu den Projekten A, B und C".
// More than named projects are told by the first and a count: "zum Projekt
// A und 3 weiteren".
std::string OtherProjectsPhrase(const std::vector<std::string>& projects, std::size_t named);
