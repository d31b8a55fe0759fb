/*
 * Turns a failed calculation or a load's problem into one prefixed line, passing the whole text
 * through printable() before the final newline is added.
 */
#include "cli/printable.h"

#include "arith/errors.h"
#include "formats/messages.h"
#include "utf/utf.h"

namespace cli {

std::string failure_line(std::string_view where, const calc::failure& f) {
    std::string text(where);
    text += f.class_name;
    text += ": ";
    text += formats::shortened_quote(utf::to_utf8(arith::failure_text(f.message)));
    return "pmmcurve-cli: " + printable(text) + "\n";
}

std::string load_text_line(std::string_view where, const calc::load_result& r) {
    // An empty field gives an empty string, without even a newline.
    if (r.field.empty())
        return {};
    std::string text(where);
    utf::append_utf8(text, calc::problem_text(r));
    return "pmmcurve-cli: " + printable(text) + "\n";
}

}  // namespace cli
