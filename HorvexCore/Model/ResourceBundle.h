#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// The core module's resource bundle, "HorvexCore_HorvexCore.bundle", shared by
// both programs. It is compiled in with the Qt resource system; copies next to
// the program are looked for only when the compiled-in one is absent.
namespace ResourceBundle {

inline constexpr const char* bundleName = "HorvexCore_HorvexCore.bundle";

// The candidate directories in order of preference: the compiled-in resources,
// the program's shared-data directory, the program's own directory. Directories
// that do not exist are left out.
QStringList candidateDirectories();

// The first candidate that holds a bundle directory of the bundle's name.
std::optional<QDir> locate(const QStringList& candidates);

// The bundle, located once per process. A missing bundle is a packaging fault:
// the process stops with "unable to find bundle named HorvexCore_HorvexCore".
const QDir& module();

// Path of a resource in the bundle, e.g. ("default-workspace", "json",
// "QuellorHome"); absent when there is no such file.
std::optional<QString> path(const QString& name, const QString& extension, const QString& subdirectory = {});

} // namespace ResourceBundle
} // namespace horvex
