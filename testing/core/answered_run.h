// Running a program under test that may show an error message box.
//
// On POSIX show_error writes "caption: text" and a line feed to standard
// error, so a test reads the message from the captured error text. On
// Windows it shows a modal message box, which blocks until someone answers
// it: run_answering_boxes then starts the message box observer beside the
// test (common/platform/tests/message_box_observer.cpp), which answers
// every box of the program with OK and reports it, and appends each box to
// the captured error text in the POSIX form. A box without the error icon
// or with other buttons than OK is marked, so the test's comparison fails.
// Tests therefore compare one text on both targets.
//
// The including target defines ZENK_MESSAGE_BOX_OBSERVER (the observer's
// path) on Windows.
#ifndef ZENK_TESTING_CORE_ANSWERED_RUN_H_
#define ZENK_TESTING_CORE_ANSWERED_RUN_H_

#include <chrono>
#include <expected>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/file_operations.h"
#include "common/platform/process.h"
#include "common/platform/whole_file.h"
#include "testing/core/captured_run.h"
#include "testing/core/eventually.h"

namespace zenk::testing {

namespace answered_run_detail {

inline std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return out;
}

// The observer's records in the form show_error writes on POSIX.
inline std::string as_error_lines(const std::string& records) {
  std::string out;
  std::size_t start = 0;
  while (start < records.size()) {
    std::size_t end = records.find('\n', start);
    if (end == std::string::npos) end = records.size();
    const std::string_view line(records.data() + start, end - start);
    start = end + 1;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) {
      out += "[unreadable message box record] " + std::string(line) + "\n";
      continue;
    }
    // Under Wine the observer sees that there is an icon but cannot tell
    // which (see message_box_observer.cpp).
    const std::string_view style = line.substr(tab2 + 1);
    if (style != "error-icon ok-only" && style != "an-icon ok-only") {
      out += "[message box style: " + std::string(style) + "] ";
    }
    out += unescaped(line.substr(0, tab1)) + ": " + unescaped(line.substr(tab1 + 1, tab2 - tab1 - 1)) +
           "\n";
  }
  return out;
}

}  // namespace answered_run_detail

// run_answering_boxes is zenk::testing::run_captured, with message boxes
// answered and reported on Windows as described above. `scratch` is a
// folder for the observer's files. When the program does not end within
// its limit, what was seen (the boxes answered so far) goes to standard
// error, which CTest shows for a failed test.
inline std::expected<zenk::testing::CapturedRun, int> run_answering_boxes(
    const std::string& program, const std::vector<std::string>& arguments, std::string_view input,
    const zenk::testing::CapturedRunOptions& options, const std::string& scratch) {
#if defined(_WIN32)
  const std::string records = scratch + "\\message-boxes.txt";
  const std::string stop = scratch + "\\message-boxes.stop";
  (void)platform::delete_file(records);
  (void)platform::delete_file(stop);
  auto observer = platform::Process::start(
      ZENK_MESSAGE_BOX_OBSERVER,
      {records, stop, std::to_string(platform::current_process_id())});
  if (!observer) return std::unexpected(observer.error());
  auto run = zenk::testing::run_captured(program, arguments, input, options);
  (void)platform::write_whole_file(stop, "");
  const bool observer_ended = observer->wait(kGenerousWait).value_or(false);
  const std::string boxes =
      answered_run_detail::as_error_lines(platform::read_whole_file(records).value_or(""));
  if (run) {
    run->error += boxes;
  } else {
    // What was seen when the bound passed: the boxes answered so far tell a
    // program that hung from one whose box was never found.
    std::cerr << "run_answering_boxes: " << program << " did not end (OS error " << run.error()
              << ")\n  message boxes answered: " << (boxes.empty() ? "none\n" : "\n" + boxes)
              << "  observer " << (observer_ended ? "ended" : "still running") << "\n";
  }
  return run;
#else
  (void)scratch;
  auto run = zenk::testing::run_captured(program, arguments, input, options);
  if (!run) {
    std::cerr << "run_answering_boxes: " << program << " did not end (OS error " << run.error()
              << ")\n";
  }
  return run;
#endif
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_ANSWERED_RUN_H_
