// Checks a varstore's bytes against the questions of a package list's form packages: the walker behind
// HiiValidateSettings. The package list comes from the HII database and is read through bounded views only.
#pragma once
#include <Library/ByteSpan.h>
#include <uefi/Uefi/UefiInternalFormRepresentation.h>

struct HII_VARSTORE_MATCH {
  EFI_VARSTORE_ID VarStoreId;
  UINT16 Size;
};

// Finds the buffer or EFI varstore named Name (compared with its ASCII name) with Guid in the form packages
// of PackageList (a whole package list: header and packages); FALSE when there is none.
BOOLEAN InternalHiiFindVarStore(const ByteSpan &PackageList, CONST EFI_GUID *Guid, CONST CHAR16 *Name,
                                HII_VARSTORE_MATCH *Match);

// TRUE when every one-of, numeric and checkbox question of VarStoreId whose bytes are all marked in Covered
// holds an allowed value in Block: one-of values must be one of the question's options, numeric values inside
// the question's range (signed when the question is displayed as signed decimal), checkboxes 0 or 1.
// Block and Covered are BlockSize bytes. Malformed IFR makes the check fail.
BOOLEAN InternalHiiValidateBlock(const ByteSpan &PackageList, EFI_VARSTORE_ID VarStoreId, CONST UINT8 *Block,
                                 CONST UINT8 *Covered, UINTN BlockSize);
