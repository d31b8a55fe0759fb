// The input box as assistive technologies see it (see edit_box.h, "Accessibility").
#pragma once

namespace widgets {

// Lets Qt's accessibility find the input box's interface; the box calls it when it is made. Once
// is enough.
void install_edit_box_accessibility();

}  // namespace widgets
