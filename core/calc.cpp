/*
 * Evaluates an arithmetic expression given as text. evaluate checks the characters and cuts them
 * into tokens, split arranges pointers to these tokens so that each operator precedes its
 * operands, compute reduces that sequence to one number, and format_value turns it back into text.
 * Failures travel up as CalcError codes; Calculate alone turns them into a message box and an
 * empty result.
 */
#include "core/calc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum TokType : int {
    TK_NUMBER = 0,
    TK_PLUS = 1,
    TK_MINUS = 2,
    TK_TIMES = 3,
    TK_DIVIDE = 4,
    TK_OPEN = 5,
    TK_CLOSE = 6,
    TK_POWER = 8,
    TK_FACTORIAL = 9,
};

// One number or operator. A lower priority binds more weakly and is split off earlier; the default
// 11 lies above the operators and parentheses, so a number is picked only when none of those is
// eligible. compute later turns a reduced operator into a number that holds its result.
struct Token {
    int type = TK_NUMBER;
    int priority = 11;
    bool used = false;
    std::string text;
    double value = 0;
};

Token op_token(char c)
{
    struct Op {
        char c;
        int type, priority;
    };
    static constexpr Op ops[] = {
        {'+', TK_PLUS, 1},  {'-', TK_MINUS, 1},    {'*', TK_TIMES, 2},     {'/', TK_DIVIDE, 2},
        {'^', TK_POWER, 3}, {'!', TK_FACTORIAL, 3}, {'(', TK_OPEN, 10},
    };
    Token t;
    t.text = std::string(1, c);
    // The values for ")", which the table leaves out.
    t.type = TK_CLOSE, t.priority = 10;
    for (const Op& op : ops)
        if (op.c == c) t.type = op.type, t.priority = op.priority;
    return t;
}

void show(CalcError e)
{
    struct Message {
        CalcError error;
        const char* text;
        bool severe;  // an error, not a warning
    };
    static constexpr Message messages[] = {
        {CALC_ERR_SYNTAX, "Error in expression!", false},
        {CALC_ERR_BRACKETS, "Brackets disbalanced!", false},
        {CALC_ERR_DOTS, "Multiple decimal dots!", false},
        {CALC_ERR_DIVISION, "Divizion by zero!", true},
        {CALC_ERR_CANCELLED, "Operation canceled by the user!", false},
    };
    for (const Message& m : messages) {
        if (m.error != e) continue;
        if (m.severe)
            xvt_dm_post_error("%s", m.text);
        else
            xvt_dm_post_warning("%s", m.text);
    }
}

// The evaluation order of the token range [start, end): each operator
// followed by its right operand, then its left one. The depth of the split
// is bounded by the token count (each level marks one token used); the
// guard answers false when it is exceeded anyway.
bool split(std::vector<Token>& toks, int start, int end, std::vector<Token*>& order, int depth)
{
    if (depth > 2 * CALC_MAX_TOKENS + 4) return false;
    // Outer parentheses that belong to each other are dropped (the "(" at
    // the start is closed only by the ")" at the end), however deep.
    while (end - start >= 2 && toks[start].type == TK_OPEN && toks[end - 1].type == TK_CLOSE) {
        // Finds out whether the first "(" is closed before the end: in (1+2)*(3+4) the level is
        // back at 0 after the 2, so the outer pair must stay.
        int level = 0;
        bool closes_early = false;
        for (int i = start; i < end - 1 && !closes_early; ++i) {
            if (toks[i].type == TK_OPEN) ++level;
            if (toks[i].type == TK_CLOSE && --level == 0) closes_early = true;
        }
        if (closes_early) break;
        ++start;
        --end;
    }
    int best = -1;
    // Above the highest token priority, so the first eligible token is taken.
    int bound = 12;
    // Picks the weakest free token outside parentheses, which has as many "(" as ")" from itself
    // to the end. Equal priorities replace the earlier choice, so the rightmost wins and the
    // operators group from the left: 8-3-2 splits at the second minus into 8-3 and 2.
    for (int i = start; i < end; ++i) {
        if (toks[i].used || toks[i].priority > bound) continue;
        int open = 0, close = 0;
        for (int j = i; j < end; ++j) {
            if (toks[j].type == TK_OPEN) ++open;
            if (toks[j].type == TK_CLOSE) ++close;
        }
        if (open != close) continue;
        best = i;
        bound = toks[i].priority;
    }
    if (best < 0) return true;
    toks[best].used = true;
    // A "(" is picked when no free operator stands outside parentheses. It adds nothing to the
    // order, but the next range then begins with it and the loop above can strip the pair. In
    // 2*(3+4) the right range still begins with the used "*", so this extra level is needed.
    if (toks[best].type != TK_OPEN && toks[best].type != TK_CLOSE) order.push_back(&toks[best]);
    // The right range includes the chosen token itself; its used mark keeps it from being picked
    // again. For 8-3-2 the order becomes - 2 - 3 8.
    return split(toks, best, end, order, depth + 1) && split(toks, start, best, order, depth + 1);
}

// The factorial of x truncated toward zero; x from CALC_LONG_FACTORIAL on
// only after the user agreed (false: declined). The product stops growing
// once it has overflowed, so a huge x ends at once.
bool factorial(double x, double* out)
{
    if (x == 0) {
        *out = 1;
        return true;
    }
    if (x >= CALC_LONG_FACTORIAL) {
        const ASK_RESPONSE r = xvt_dm_post_ask(
            "Yes", "No", nullptr, "%s", "This operation can take long time.\nAre You sure You want to continue?");
        if (r != RESP_DEFAULT) return false;
    }
    double p = 1;
    const double n = std::trunc(x);
    // A double overflows at 171!, so for any larger x the loop ends there with infinity.
    for (double i = 2; i <= n && std::isfinite(p); i += 1) p *= i;
    *out = p;
    return true;
}

// Computes the evaluation order; CALC_OK with the value.
CalcError compute(std::vector<Token*> list, double* value)
{
    auto is_number = [&](size_t i) { return i < list.size() && list[i]->type == TK_NUMBER; };
    // Each pass reduces the operators whose operands are already numbers, storing the result in
    // the operator's own token and erasing the operands. With - 2 - 3 8 the first pass computes
    // 8-3 and leaves - 2 5, the second gives 3.
    while (list.size() > 1) {
        bool removed = false;
        for (size_t i = 0; i < list.size(); ++i) {
            Token* t = list[i];
            if (t->type == TK_NUMBER) continue;
            if (t->type == TK_FACTORIAL) {
                if (!is_number(i + 1)) continue;
                double r = 0;
                if (!factorial(list[i + 1]->value, &r)) return CALC_ERR_CANCELLED;
                t->value = r;
                t->type = TK_NUMBER;
                list.erase(list.begin() + long(i) + 1);
                removed = true;
                continue;
            }
            if (!is_number(i + 1) || !is_number(i + 2)) continue;
            // split puts the right operand directly after the operator, the left one behind it.
            const double right = list[i + 1]->value;
            const double left = list[i + 2]->value;
            double r = 0;
            switch (t->type) {
            case TK_PLUS:
                r = left + right;
                break;
            case TK_MINUS:
                r = left - right;
                break;
            case TK_TIMES:
                r = left * right;
                break;
            case TK_DIVIDE:
                if (right == 0) return CALC_ERR_DIVISION;
                r = left / right;
                break;
            case TK_POWER:
                r = std::pow(left, right);
                break;
            default:
                return CALC_ERR_SYNTAX;
            }
            t->value = r;
            t->type = TK_NUMBER;
            list.erase(list.begin() + long(i) + 1, list.begin() + long(i) + 3);
            removed = true;
        }
        // A pass without progress means an operand or operator is missing: "2+" leaves + 2, which
        // has no left operand. Without this test the loop would not end.
        if (!removed) return CALC_ERR_SYNTAX;
    }
    *value = list.empty() ? 0.0 : list[0]->value;
    return CALC_OK;
}

std::string format_value(double v)
{
    char buf[400];  // the longest "%f" of a double is 317 characters
    const int n = std::snprintf(buf, sizeof buf, "%f", v);
    std::string s(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
    // Only text with a point is trimmed: 2.500000 becomes 2.5 and 3.000000 becomes 3, while an
    // infinity stays as printed.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

CalcError evaluate(const std::string& input, std::string* out)
{
    std::string s = input;
    if (!s.empty() && s.back() == '=') s.pop_back();
    std::string t;
    for (char c : s)
        if (c != ' ') t += c;
    if (t.empty()) {
        out->clear();
        return CALC_OK;
    }
    if (t.size() > size_t(CALC_MAX_INPUT)) return CALC_ERR_SYNTAX;
    int open = 0, close = 0;
    for (char& c : t) {
        // Changed before the character test, which knows only the point.
        if (c == ',') c = '.';
        if (!std::strchr("+-*/!^.()", c) && !(c >= '0' && c <= '9')) return CALC_ERR_SYNTAX;
        if (c == '(') ++open;
        if (c == ')') ++close;
    }
    if (open != close) return CALC_ERR_BRACKETS;

    std::vector<Token> toks;
    std::string number;
    auto end_number = [&] {
        if (number.empty()) return;
        Token n;
        n.text = number;
        toks.push_back(n);
        number.clear();
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        // A "-" at the start or after an operator or "(" is the number's
        // sign; after a number, ")" or "!" it is the subtraction.
        const bool sign = c == '-' && (i == 0 || std::strchr("(*+-/^", t[i - 1]));
        if (std::strchr("+*/^!()", c) || (c == '-' && !sign)) {
            end_number();
            toks.push_back(op_token(c));
        } else {
            number += c;
        }
        if (toks.size() > size_t(CALC_MAX_TOKENS)) return CALC_ERR_SYNTAX;
    }
    end_number();
    if (toks.size() > size_t(CALC_MAX_TOKENS)) return CALC_ERR_SYNTAX;
    for (Token& k : toks) {
        if (k.type != TK_NUMBER) continue;
        if (std::count(k.text.begin(), k.text.end(), '.') > 1) return CALC_ERR_DOTS;
        k.value = std::strtod(k.text.c_str(), nullptr);
    }
    // Holds pointers into toks, which must not grow or shrink from here on.
    std::vector<Token*> order;
    if (!split(toks, 0, int(toks.size()), order, 0)) return CALC_ERR_SYNTAX;
    double v = 0;
    const CalcError e = compute(order, &v);
    if (e != CALC_OK) return e;
    *out = format_value(v);
    return CALC_OK;
}

}  // namespace

std::string CFL_Calc::Calculate(const std::string& text, CalcError* error) const
{
    if (error) *error = CALC_OK;
    // Returned as it stands, with CALC_OK. Text of blanks alone also gives an empty result without
    // a failure, so only the error code tells the two cases apart.
    if (text.empty() || text == "=") return text;
    std::string out;
    const CalcError e = evaluate(text, &out);
    if (e != CALC_OK) {
        show(e);
        if (error) *error = e;
        return std::string();
    }
    return out;
}

void CFL_Calc::CalculateWindowText(WINDOW win) const
{
    if (!win) return;
    // Room for the longest accepted expression, a trailing "=" and the terminator.
    char buf[CALC_MAX_INPUT + 2] = "";
    xvt_vobj_get_title(win, buf, sizeof buf);
    const std::string r = Calculate(buf);
    // After a failure the window keeps the text that was typed.
    if (!r.empty()) xvt_vobj_set_title(win, r.c_str());
}

void CFL_Calc::ClearWindowText(WINDOW win) const
{
    if (win) xvt_vobj_set_title(win, "");
}
