// Registers every scene class this library provides, so object text and
// code that creates objects by class name find them. Idempotent.
#pragma once

void vgRegisterSceneClasses();
