#pragma once

namespace comwatch {

void main();

}  // namespace comwatch
