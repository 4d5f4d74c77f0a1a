/*
 * Returns a whole input as one string: standard input up to its end for "-", otherwise the named
 * file, throwing when it cannot be opened.
 */
#include "read_input.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quillmoth::cli {

std::string readInput(const std::string& path) {
    if (path == "-") return {std::istreambuf_iterator<char>(std::cin), {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace quillmoth::cli
