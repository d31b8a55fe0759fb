// The point list box as assistive technologies see it (see memo.h, "Accessibility").
#pragma once

namespace widgets {

// Lets Qt's accessibility find the memo's interface; call before a memo is shown. Once is enough.
void install_memo_accessibility();

}  // namespace widgets
