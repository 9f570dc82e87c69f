// The expression evaluator of the calculator edit fields: the four basic
// operations, powers ("^", left to right), factorials ("!") and
// parentheses on decimal numbers (a comma reads as a point). It takes a
// text and gives a text: the value in a short decimal form, the input
// unchanged when there is nothing to evaluate, or an empty text after it
// has told the user in a message box what was wrong.
//
// The evaluation is bounded: an expression of more than CALC_MAX_INPUT
// characters or CALC_MAX_TOKENS numbers and operators is an error like any
// other, so no input can exhaust the stack or run without end.
//
// User-interface thread (the messages are modal); no shared state.
#pragma once

#include "platform/toolkit/xvt.h"

#include <string>

constexpr int CALC_MAX_INPUT = 1024;
constexpr int CALC_MAX_TOKENS = 256;
// From this value on a factorial asks before it is computed.
constexpr double CALC_LONG_FACTORIAL = 1000.0;

// The evaluator's failures, each shown in a message box.
enum CalcError : int {
    CALC_OK = 0,
    CALC_ERR_SYNTAX = 1,     // "Error in expression!"
    CALC_ERR_BRACKETS = 2,   // "Brackets disbalanced!"
    CALC_ERR_DOTS = 3,       // "Multiple decimal dots!"
    CALC_ERR_DIVISION = 4,   // "Divizion by zero!"
    CALC_ERR_CANCELLED = 5,  // "Operation canceled by the user!"
};

// The evaluator. It keeps no state between calls; the calculator edit
// fields own one each.
class CFL_Calc {
  public:
    // Evaluates the expression (a trailing "=" and blanks are dropped): the
    // value as text ("%f" without trailing zeros and point), the input when
    // it is empty or exactly "=", or the empty text after a failure (its
    // message was shown; *error, when given, receives its code).
    std::string Calculate(const std::string& text, CalcError* error = nullptr) const;
    // Evaluates the window's text and, unless the result is empty, puts the
    // result back as its text.
    void CalculateWindowText(WINDOW win) const;
    // Empties the window's text.
    void ClearWindowText(WINDOW win) const;
};
