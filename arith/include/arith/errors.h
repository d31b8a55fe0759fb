// Failures of the program: one small hierarchy, one throwing helper per kind.
//
// Every failure the calculation or the drawing can meet ends the click that caused it and is
// shown to the user in a message box with exactly the message below. Messages are UTF-16 so
// that a refused text is quoted back exactly, unpaired surrogates included.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace arith {

class Exception : public std::exception {
  public:
    explicit Exception(std::u16string message, const void* raised_at = nullptr);
    // The message shown to the user, exactly.
    const std::u16string& message() const noexcept { return message_; }
    // The code address the failure was raised from: the return address of the throwing helper
    // below, that is the instruction after the call in the function where the failure
    // happened; null for a failure made elsewhere.
    const void* raised_at() const noexcept { return raised_at_; }
    // The class name of the failure ("EConvertError", ...), for start-up failure reports.
    virtual const char* class_name() const noexcept = 0;
    // UTF-8 rendition of message() (unpaired surrogates become U+FFFD).
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    std::u16string message_;
    std::string utf8_;
    const void* raised_at_;
};

#define PMM_EXCEPTION_CLASS(Name)                                          \
    class Name : public Exception {                                        \
      public:                                                              \
        using Exception::Exception;                                        \
        const char* class_name() const noexcept override { return #Name; } \
    }

PMM_EXCEPTION_CLASS(EConvertError);
PMM_EXCEPTION_CLASS(EZeroDivide);
PMM_EXCEPTION_CLASS(EInvalidOp);
PMM_EXCEPTION_CLASS(EOverflow);
PMM_EXCEPTION_CLASS(ERangeError);
PMM_EXCEPTION_CLASS(EOutOfMemory);

#undef PMM_EXCEPTION_CLASS

// The one place each failure is raised from.
// throw_not_float(u"1,5") -> EConvertError "'1,5' is not a valid floating point value"
[[noreturn]] void throw_not_float(std::u16string_view whole_text);
// throw_not_integer(u"30 ") -> EConvertError "'30 ' is not a valid integer value"
[[noreturn]] void throw_not_integer(std::u16string_view whole_text);
[[noreturn]] void throw_zero_divide();    // EZeroDivide "Floating point division by zero"
[[noreturn]] void throw_invalid_op();     // EInvalidOp "Invalid floating point operation"
[[noreturn]] void throw_overflow();       // EOverflow "Floating point overflow"
[[noreturn]] void throw_range_error();    // ERangeError "Range check error"
[[noreturn]] void throw_out_of_memory();  // EOutOfMemory "Out of memory"

// The text of a failure as the user is shown it: the message, with "." appended when it is not
// empty and its last unit's code is greater than that of "." (every front end uses this rule).
//   failure_text(u"Range check error") -> u"Range check error."
//   failure_text(u"'' is not a valid integer value") -> u"'' is not a valid integer value."
//   failure_text(u"a.") -> u"a.";  failure_text(u"x-") -> u"x-";  failure_text(u"") -> u""
std::u16string failure_text(std::u16string_view message);

}  // namespace arith
