#pragma once

namespace tollivar::ui {

// Makes every screen and content class known to QML, in the module "Tollivar", under its
// class name. QML wants type names to start with a capital, so a class whose name does not
// (signup_error, resultpop) is known with its first letter raised (Signup_error, Resultpop).
// Safe to call more than once.
void registerQmlTypes();

} // namespace tollivar::ui
