// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a result table, byte for byte as a QTextStream writes it, built in a plain string:
// UTF-8, right-aligned cells whose width stays in force until the next cell, and numbers in
// Qt's significant-digit form.
#pragma once

#include <string>
#include <string_view>

class cTableText {
public:
    // Significant digits of the numbers that follow (a QTextStream starts with 6).
    void setPrecision(int digits) { precision = digits; }
    int numberPrecision() const { return precision; }

    // Text of the current width; bytes are Latin-1 characters.
    void text(std::string_view latin1);
    // Text already in UTF-8.
    void utf8Text(std::string_view utf8);
    void number(double value);
    // A cell of the given width; it stays in force for what follows.
    void cell(int width, std::string_view latin1);
    void cell(int width, double value);
    // A line feed, padded to the width in force like any other output.
    void endLine();
    // Ends the fixed-width part: what follows has no width.
    void clearWidth() { width = 0; }
    // The text of another table, as if its calls were made here; its width stays in force.
    void append(const cTableText& part);

    const std::string& str() const { return output; }

    // A number as a QTextStream with this precision writes it.
    static std::string formatNumber(double value, int precision);

private:
    void put(std::string_view latin1, std::size_t characters);

    std::string output;
    int width = 0;
    int precision = 6;
};
