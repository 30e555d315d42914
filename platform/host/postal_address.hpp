// A postal address in the platform's contact form, with the parts the
// library fills; each part is text, empty when unknown.
#pragma once

#include <string>

namespace lumora::host {

struct PostalAddress {
  std::string street;
  std::string subLocality;
  std::string city;
  std::string state;
  std::string postalCode;
  std::string country;

  bool operator==(const PostalAddress&) const = default;
};

}  // namespace lumora::host
