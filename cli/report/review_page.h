#pragma once
// The review page of a batch (--sheet): one self-contained HTML file with a
// row per input (small pictures of the photo with its axis and of the two
// results, the values, scores and any error or warning, and every further
// field of its record), a sort by score and a filter for failures and
// warnings. It loads nothing from the network; the small pictures lie in a
// folder of their own beside it (cli/batch/thumbnails.h) and load lazily. Its style and
// script are review_page.css and review_page.js beside this file, compiled
// in.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/report/report_fields.h"

namespace cli {

// The page in three parts, so that a large batch never has the whole page in
// memory: the head, one row per record (as the report holds it, from a live
// run or read back; paths relative to the working folder or absolute, links
// made relative to `pageFolder`, an absolute folder), and the end.
std::string ReviewPageHead(std::size_t inputs);
// What every page begins with, whatever its batch.
std::string_view ReviewPageStart();
std::string ReviewPageRow(const Json& record, std::size_t index, const std::filesystem::path& pageFolder);
std::string ReviewPageEnd();

}  // namespace cli
