// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an interface summary document ("B_T_interfaces.xml") back: the pairs of chains with
// their buried areas and counts, and each pair's residues with their drop in area.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

struct sInterfaceResidueRow {
    QString chainId;
    QString residueId;
    QString residueName;
    QString partner;
    double asaAlone = 0;
    double asaWithPartner = 0;
    double deltaAsa = 0;
    bool interface = false;
};

struct sInterfacePairRow {
    // A side of several chains is its ids joined with commas.
    QString side1;
    QString side2;
    double bsa1 = 0;
    double bsa2 = 0;
    double bsaTotal = 0;
    int interfaceResidues1 = 0;
    int interfaceResidues2 = 0;
    // −1 where the run's criterion pairs no residues (the ASA change criterion).
    int residueContacts = 0;
    int ionicPairs = 0;
    int polarPairs = 0;
    int hydrophobicPairs = 0;
    // Side 1's residues, then side 2's, each in chain order.
    std::vector<sInterfaceResidueRow> residues;
};

class cInterfaceResults {
public:
    // False, with a message naming the file (and the line of a fault), when it cannot be read or
    // is no interface document; the results are then left as they were.
    bool load(const QString& path, QString* error = nullptr);
    bool read(QIODevice& device, const QString& name, QString* error);

    bool isEmpty() const { return openedPath.isEmpty(); }
    QString openedFile() const { return openedPath; }
    QString pdbId() const { return structureId; }
    double interfaceMinDelta() const { return minimumDelta; }
    QString partners() const { return partnerText; }
    const std::vector<sInterfacePairRow>& pairs() const { return pairRows; }
    // The bodies of the matrix: the structure's chains in file order, or the two sides.
    const QStringList& bodies() const { return bodyIds; }
    // The pair of two bodies in either order, or −1.
    int pairIndex(const QString& body1, const QString& body2) const;

    // Whether the file name is that of an interface summary document.
    static bool isInterfaceDocument(const QString& path);

private:
    QString openedPath;
    QString structureId;
    double minimumDelta = 1.0;
    QString partnerText;
    std::vector<sInterfacePairRow> pairRows;
    QStringList bodyIds;
};
