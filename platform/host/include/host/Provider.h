// A part of the simulated board that plugs into a Platform: HII, file systems, disks, graphics, firmware volumes.
// Attach runs once, when the provider is added; it installs the provider's protocols on handles of its own (through
// Platform::Protocols() or the boot-services table) and may register image sources or idle hooks. The Platform
// owns its providers and destroys them, newest first, before anything else of the board.
#pragma once

namespace host {

class Platform;

class Provider {
 public:
  virtual ~Provider();
  virtual void Attach(Platform &Board) = 0;
};

}  // namespace host
