// SPDX-License-Identifier: GPL-3.0-or-later
// The element names of the result documents that are read back as well as written: the writers
// of the structure and interaction documents and the reader of result sets share them.
#pragma once

// The roots.
inline constexpr const char* structureRootElement = "cPdbPeptide";
inline constexpr const char* contactsRootElement = "peptideResidueContacts";
inline constexpr const char* bindingResiduesRootElement = "peptideBindingResidues";
inline constexpr const char* bindingStatusRootElement = "peptideResidueBindingStatus";
inline constexpr const char* interfacesRootElement = "peptideInterfaces";

// Below the root of every document.
inline constexpr const char* pdbIdElement = "pdb_id";

// The structure documents: chains, their residues and the residue values.
inline constexpr const char* analysisTypeElement = "analysis_type";
inline constexpr const char* chainsElement = "chains";
inline constexpr const char* chainElement = "chain";
inline constexpr const char* serialIdElement = "serial_id";
inline constexpr const char* residuesElement = "residues";
inline constexpr const char* residueElement = "residue";
inline constexpr const char* residueNameElement = "name";
inline constexpr const char* asaElement = "asa";
inline constexpr const char* relativeAsaElement = "relative_asa";
inline constexpr const char* depthIndexElement = "depth_index";
inline constexpr const char* protrusionIndexElement = "protrusion_index";
inline constexpr const char* hydrophobicityElement = "hydrophobicity";
// The first of the five areas, and of the six statistics of an index.
inline constexpr const char* totalElement = "total";
inline constexpr const char* averageElement = "average";

// The interaction documents: one element per contact or residue.
inline constexpr const char* contactsElement = "contacts";
inline constexpr const char* contactElement = "contact";
inline constexpr const char* firstChainIdElement = "chain_id_1";
inline constexpr const char* firstResidueIdElement = "residue_id_1";
inline constexpr const char* firstResidueNameElement = "residue_name_1";
inline constexpr const char* bindingResiduesElement = "binding_residues";
inline constexpr const char* bindingResidueElement = "binding_residue";
inline constexpr const char* chainIdElement = "chain_id";
inline constexpr const char* residueIdElement = "residue_id";
inline constexpr const char* interactionResidueNameElement = "residue_name";
inline constexpr const char* bindingStatusElement = "binding_status";
