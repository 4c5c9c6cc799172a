#pragma once

#include <QLoggingCategory>

#include <functional>

namespace horvex {

// The last word in a window: when the program is asked to quit while one of its windows is still
// on screen (Quit from a menu), or the last of its windows is closed (its close button), changes
// that still wait are tried once more there, and what still cannot be written is said in that
// window before it closes. While only another program's lock holds them back, the window says at
// once that it is still saving and goes on while it tries again; whatever the window says, the
// program quits as soon as they are written. "Quit Now" gives them up and quits at once. Nothing
// is shown while `quiet` says so (the program is ended by a signal: nobody is there to read it).
// `quitBegins` is called as soon as an end of the program is asked for, before anything waits.
// Installed on the application.
void tellUnsavedBeforeQuitting(std::function<bool()> quiet = {}, std::function<void()> quitBegins = {});

// The last try on the way out of a program, made from `main` once its event loop has ended,
// while everything the changes use still lives: writes what still waits and names on stderr, in
// the program's own category, every change that is lost all the same (and those given up by "Quit Now"). Gives `status`
// back unchanged.
int finishWithoutSilentLoss(int status, const QLoggingCategory& program);

} // namespace horvex
