/*
 * Builds the message shown when the check fails: a fixed text in Arabic and then English, both
 * naming the download page, followed by the first lines of the report.
 */
#include "update/integrity/integrity_check.h"

#ifndef ZENK_DOWNLOAD_PAGE
#error "ZENK_DOWNLOAD_PAGE must name the product's download page (a build setting)"
#endif

namespace zenk::update {

std::string_view download_page() noexcept { return ZENK_DOWNLOAD_PAGE; }

std::string integrity_failure_text(const IntegrityReport& report) {
  const std::string page(download_page());
  std::string text;
  text += "ملفات Zenk Browser معدّلة أو ناقصة، فلن يعمل حمايةً لك.\n";
  text += "أعد تثبيته من " + page + "\n\n";
  text += "Zenk Browser's files were changed or are missing, so it will not start.\n";
  text += "Reinstall it from " + page + "\n\n";
  // Cuts a long report to its first lines, while an empty one leaves the fixed text alone.
  const std::size_t shown = std::min(report.size(), kReportLinesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += '\n';
    text += report[i];
  }
  return text;
}

}  // namespace zenk::update
