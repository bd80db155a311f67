#pragma once

namespace kbdset {

void main();

}  // namespace kbdset
