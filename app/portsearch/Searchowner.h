#pragma once
// The window that opens the port search. The search takes the adapters over,
// so the window lets go of the device it holds before the first adapter is
// asked.

class ISearchOwner {
 public:
  virtual void DisconnectDevice() = 0;

 protected:
  ~ISearchOwner() = default;
};
