// SPDX-License-Identifier: GPL-3.0-or-later
// The five area sums that a residue, a chain and the whole structure each hold (asaTotal,
// asaSideChain, asaBackbone, asaPolar, asaNonPolar), gathered from their parts.
#pragma once

template <typename tSums> void clearAreaSums(tSums& sums)
{
    sums.asaTotal = sums.asaSideChain = sums.asaBackbone = sums.asaPolar = sums.asaNonPolar = 0;
}

// Adds each sum of the part (a residue of a chain, a chain of the structure) to the same sum of
// the whole.
template <typename tSums, typename tPart> void addAreaSums(tSums& whole, const tPart& part)
{
    whole.asaTotal += part.asaTotal;
    whole.asaSideChain += part.asaSideChain;
    whole.asaBackbone += part.asaBackbone;
    whole.asaPolar += part.asaPolar;
    whole.asaNonPolar += part.asaNonPolar;
}
