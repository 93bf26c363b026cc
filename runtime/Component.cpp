#include "Component.h"

#include <algorithm>

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " + dest.ClassName());
}

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner) FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FComponentState |= csDestroying;
  // Tell everyone holding a reference to us, then let go of their references.
  auto notifies = FFreeNotifies;
  FFreeNotifies.clear();
  for (TComponent* c : notifies) {
    c->RemoveFreeNotification(this);
    c->Notification(this, opRemove);
  }
  // Owned components go in reverse order of creation, so later ones (which
  // may reference earlier ones) leave first.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    c->FOwner = nullptr;
    RemoveComponent(c);  // the siblings drop their references first
    delete c;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Loaded() { FComponentState &= static_cast<uint8_t>(~csLoading); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
    FFreeNotifies.push_back(component);
  if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
      component->FFreeNotifies.end())
    component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  std::erase(FFreeNotifies, component);
  if (component) std::erase(component->FFreeNotifies, this);
}

void TComponent::LoadOwned(TComponent* owner) {
  auto list = owner->FComponents;
  for (TComponent* c : list) c->Loaded();
}

void TComponent::InsertComponent(TComponent* c) { FComponents.push_back(c); }

void TComponent::RemoveComponent(TComponent* c) {
  std::erase(FComponents, c);
  // The owner's other components learn of the removal too.
  for (TComponent* other : FComponents) other->Notification(c, opRemove);
}
