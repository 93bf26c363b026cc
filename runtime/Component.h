#pragma once
// A small component model: an owner that owns and destroys its components,
// stored properties applied before Loaded, and removal notifications to the
// components that asked to be told when another one goes away.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TComponent;

enum TOperation : uint8_t { opInsert, opRemove };

enum TComponentStateFlag : uint8_t {
  csLoading = 1 << 0,    // stored properties are being applied
  csDesigning = 1 << 1,  // edited in a designer: store values only (nothing sets this)
  csDestroying = 1 << 2,
};

// A bound handler: an object and one of its methods, or none. At most one per event.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

class TObject {
 public:
  virtual ~TObject() = default;
};

// Base of classes that can copy their state into another object of their kind.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPersistent : public TObject {
 public:
  // Copies src into this object; the source decides (AssignTo).
  void Assign(const TPersistent& src) { src.AssignTo(*this); }
  virtual void AssignTo(TPersistent& dest) const;
  virtual const char* ClassName() const { return "TPersistent"; }
};

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::vector<TComponent*>& Components() const { return FComponents; }
  uint8_t ComponentState() const { return FComponentState; }
  bool IsLoading() const { return (FComponentState & csLoading) != 0; }
  bool IsDesigning() const { return (FComponentState & csDesigning) != 0; }

  // The owner marks a component as loading, sets its stored properties, then
  // calls Loaded. Overrides call the base first.
  void BeginLoading() { FComponentState |= csLoading; }
  virtual void Loaded();

  // Sent to every component that asked with FreeNotification when `component`
  // is destroyed (operation opRemove), and to the owner's other components.
  virtual void Notification(TComponent* component, TOperation operation);
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  std::string Name;

  // Applies Loaded to every component `owner` owns, in creation order.
  static void LoadOwned(TComponent* owner);

 private:
  void InsertComponent(TComponent* c);
  void RemoveComponent(TComponent* c);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;    // owned
  std::vector<TComponent*> FFreeNotifies;  // told of our removal
  uint8_t FComponentState = 0;
};
