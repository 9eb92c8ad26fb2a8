// Amounts of money in Brazilian Portuguese words, as cheques and receipts
// print them, and groups of up to three digits in words (also the day of a
// date). Texts are code page 1252.
#pragma once

#include <string>

#include "platform/core/Exceptions.h"
#include "platform/script/ScriptLibrary.h"

namespace UExtensos {

// The kinds of ExtensoCentena: a value, or the day of a date.
inline constexpr int cTipoExtensoValor = 0;
inline constexpr int cTipoExtensoData = 1;

// The longest text a routine answers; a longer one is cut.
inline constexpr size_t MaxExtensoLength = 255;

// Up to three digits in words (the text padded with "0" on the left, only its
// first three characters read); raises EConvertError for a non-digit.
std::string ExtensoCentena(const std::string &Texto, int Tipo);

// The amount in words with "Real"/"Reais" and the cents; empty for an amount
// of zero or less. Raises EConvertError from one trillion on.
std::string ExtensoValor(double Valor);

// Set at start-up; FormataExtenso calls ExtensoValor through it.
extern std::string (*pExtensoValor)(double Valor);

// The unit's start-up step.
void InitializeUnit();

// The script library "UExtensos": ExtensoValor, ExtensoCentena and the two
// kinds' constants; registered explicit by RegistraBiblioteca.
const TScriptLibrary &Biblioteca();
void RegistraBiblioteca();

} // namespace UExtensos
