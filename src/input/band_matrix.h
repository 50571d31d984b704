// Symmetric band matrices stored packed by rows: the quadratic forms of a set
// of vectors with one matrix (VTCV) and the matrix-vector product (BMAVE).
//
// Storage of a symmetric matrix S of order n and band width b (1 <= b <= n,
// b counts the main diagonal; b = n is a full matrix): only the upper band,
// row after row; row r holds S(r, r) .. S(r, min(n, r+b-1)). The whole matrix
// takes n b - b(b-1)/2 values. Both routines work on this storage directly and
// never expand the matrix. The release build checks no argument; the other
// builds abort with a message on an argument too short for n, b and m, as they
// do on an index out of range.
#pragma once

#include <span>

namespace kavir {

// y = S x for the packed matrix S of order n and band width b; x and y hold n
// values each (x(1) is x[0]). The sums run over increasing column.
void BMAVE(std::span<const double> matrix, std::span<const double> x, std::span<double> y, int n,
           int b);

// For i = 1..m: results(i) = v_i . (S v_i), where vector i occupies the
// elements (i-1) n + 1 .. i n of vectors. work (n values) is overwritten; with
// m 0 or less nothing is computed and results are untouched.
void VTCV(std::span<const double> vectors, std::span<double> work, std::span<double> results,
          std::span<const double> matrix, int n, int b, int m);

}  // namespace kavir
