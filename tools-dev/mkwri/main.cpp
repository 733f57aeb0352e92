// mkwri IN.txt OUT.wri: build step turning the readme's text into a Write document.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "wri_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkwri IN.txt OUT.wri\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "mkwri: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    const std::string doc = wri::writeWriDocument(text);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out.write(doc.data(), static_cast<std::streamsize>(doc.size())) || !out.flush()) {
      std::cerr << "mkwri: cannot write " << argv[2] << "\n";
      out.close();
      std::remove(argv[2]);  // no half file for the build to take as up to date
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "mkwri: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
