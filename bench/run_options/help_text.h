#pragma once
// What pcbench --help prints: every option, the records, the exit statuses,
// the interactive run's keys and a few examples.

namespace bench {

const char* helpText();

}  // namespace bench
