// What the engine's registry and the player's factory make of an effect
// class: the tests of each effect's registration and factory row.
#pragma once
#include <memory>

#include "effects/TransEff.h"
#include "player/TransitionUnit.h"

namespace testpics {

// Whether the registered class of that name makes a T.
template <class T>
bool RegistryMakes(const char* Name) {
  const TTransitionEffectClass* c = FindTransitionEffectClass(Name);
  if (!c) return false;
  std::unique_ptr<TTransitionEffect> made(c->Create(nullptr));
  return dynamic_cast<T*>(made.get()) != nullptr;
}

// The factory's effect for Settings when it is a T, else nothing.
template <class T>
std::unique_ptr<T> FactoryMakes(const TTransition& Settings) {
  std::unique_ptr<TTransitionEffect> made(TTransition::CreateEffect(Settings, nullptr));
  if (!dynamic_cast<T*>(made.get())) return nullptr;
  return std::unique_ptr<T>(static_cast<T*>(made.release()));
}

}  // namespace testpics
