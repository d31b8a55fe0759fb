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

std::string load_text_line(std::string_view where, const calc::load_texts& texts,
                           const calc::load_result& r) {
    // A load whose texts read has its force formed, whatever came after.
    if (!r.failed || r.N)
        return {};
    // N is read first: the failure quotes N's whole text when N is the one that did not read.
    std::u16string quoted_N = u"'";
    quoted_N += texts.N;
    quoted_N += u"'";
    const bool N_failed = r.failed->message.substr(0, quoted_N.size()) == quoted_N;
    std::string w(where);
    w += N_failed ? "N: " : "M: ";
    return failure_line(w, *r.failed);
}

}  // namespace cli
