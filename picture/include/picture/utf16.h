// The UTF-16 helpers under the names the report's and the picture module's code still spell
// (picture::to_qstring, picture::utf16_of). They live in qtext/utf16.h; new code includes that.
#pragma once

#include "qtext/utf16.h"

namespace picture {

using qtext::to_qstring;
using qtext::utf16_of;

}  // namespace picture
