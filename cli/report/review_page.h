#pragma once
// The review page of a batch (--sheet): one self-contained HTML file with a
// card per face (a photo's faces in order; a failed input is one card with
// its error, an input a run with --resume skipped is marked so): the face's
// region with its axis, the two results, the values and warnings in words
// and the record's raw fields behind a "details" toggle. Filters, orders,
// keys and the editor that corrects an axis live in its script.
//
// It loads nothing from the network (its Content-Security-Policy allows
// nothing remote): its style and script are inline (review_page.css and
// review_page.js beside this file, compiled in; the script named by its
// hash), the pictures, the editor's previews and the drawing core lie in a
// folder of their own beside it (cli/batch/thumbnails.h) and load lazily.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report/report_fields.h"

namespace cli {

// The page in three parts, so that a large batch never has the whole page in
// memory: the head, the cards of one record (as the report holds it, from a
// live run or read back; paths relative to the working folder or absolute,
// links made relative to `pageFolder`, an absolute folder), and the end.
std::string ReviewPageHead(std::size_t inputs);
// What every page begins with, whatever its batch.
std::string_view ReviewPageStart();
std::string ReviewPageRow(const Json& record, std::size_t index, const std::filesystem::path& pageFolder);
std::string ReviewPageEnd();

// The page's Content-Security-Policy: local files and its own inline
// script only, WebAssembly compiled from the local drawing core.
std::string ReviewPagePolicy();

// A face's warnings in words: the record's warning, the head turned aside
// (from its yaw), no face found.
std::vector<std::string> WarningsInWords(const Json& input, const Json& face);

}  // namespace cli
