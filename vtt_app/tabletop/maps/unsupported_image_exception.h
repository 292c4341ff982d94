#pragma once
// A picture that cannot be read: "Not a PNG, JPEG or WebP image", or "Could not read the image: " and the
// decoder's error. Its text form is "UnsupportedImageException: " and the message; the user sees the
// message alone.
#include <QString>
#include <exception>
#include <string>

namespace app {

class UnsupportedImageException : public std::exception {
 public:
  explicit UnsupportedImageException(QString message)
      : _message(std::move(message)), _text("UnsupportedImageException: " + _message.toStdString()) {}

  const QString& message() const { return _message; }
  const char* what() const noexcept override { return _text.c_str(); }

 private:
  QString _message;
  std::string _text;
};

}  // namespace app
