// SPDX-License-Identifier: GPL-3.0-or-later
// Where the bundled parameter files are found: next to the build tree, or in the installation.
#pragma once

#include <QString>

// The folder holding the bundled radii, standard ASA, hydrophobicity and contact files; empty
// when none is found.
QString bundledDataDirectory();

// Full path of a bundled file (e.g. "aa_contacts.txt"), or empty when it does not exist.
QString bundledDataFile(const QString& fileName);
