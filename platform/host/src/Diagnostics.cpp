#include <host/Diagnostics.h>

#include <cstdio>

namespace host {

void Diagnostics::Report(std::string Message) {
  std::fprintf(stderr, "host model: %s\n", Message.c_str());
  mViolations.push_back(std::move(Message));
}

}  // namespace host
