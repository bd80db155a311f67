#pragma once

namespace comchat {

void main();

}  // namespace comchat
