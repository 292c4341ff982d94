#pragma once
// A file over an upload limit, refused before anything is read or sent. Its text is the sentence the user
// sees: "The file is bigger than 20 MB".
#include <exception>
#include <string>

namespace app {

class FileTooBig : public std::exception {
 public:
  explicit FileTooBig(int limitMegabytes)
      : _limit(limitMegabytes), _text("The file is bigger than " + std::to_string(limitMegabytes) + " MB") {}

  int limitMegabytes() const { return _limit; }
  const char* what() const noexcept override { return _text.c_str(); }

 private:
  int _limit;
  std::string _text;
};

}  // namespace app
