/* The least a process can do for one section: the default section's 31 points, computed with
 * the same formulas at 80 bits and printed as "N,M" lines in kN and kN*m, with the C
 * library's printf and nothing else. The baseline that pmmcurve-cli's start-up is measured
 * against (bench/README.md); not part of the program. Its digits are printf's ("%.6LE"), with
 * the exponent widened to three digits, not the program's exact conversion. */
#include <stdio.h>
#include <string.h>

static void put(long double v, char* out) {
    char s[64];
    snprintf(s, sizeof s, "%.6LE", v);
    char* e = strchr(s, 'E');
    if (e != NULL && strlen(e + 2) == 2) { /* E+02 -> E+002 */
        memmove(e + 3, e + 2, 3);
        e[2] = '0';
    }
    strcpy(out, s);
}

int main(void) {
    const long double alpha1 = 1.0L, xi_b = 0.55L, beta1 = 0.8L;
    const double B = 500, H = 600, as1 = 35, As = 5024, fcu = 14.3, Fy = 300;
    const int n = 30;
    const double h0 = (double)((long double)H - as1);
    const double N_b = (double)(alpha1 * fcu * B * xi_b * h0);
    const double N0 = (double)(alpha1 * fcu * B * H + 2.0L * As * Fy);
    const long double d = alpha1 * fcu * B * h0 * (beta1 - xi_b) + (long double)Fy * As;
    const double slope = (double)((beta1 - xi_b) / d), offset = (double)(xi_b * Fy * As / d);
    const long double couple = (long double)Fy * As * ((long double)h0 - as1);
    for (int i = 0; i <= n; ++i) {
        const double N = (double)((long double)i / n * N0);
        double M;
        if (N <= N_b) {
            M = (double)(-(long double)N * N / (2.0L * alpha1 * fcu * B) + (long double)N * H / 2 +
                         couple);
        } else {
            const long double xi = (long double)slope * N + offset;
            const double f = (double)(xi - xi * 0.5L * xi);
            M = (double)(alpha1 * fcu * B * h0 * h0 * f - ((long double)H / 2 - as1) * N + couple);
        }
        char a[64], b[64];
        put((long double)N / 1000.0L, a);
        put((long double)M / 1000000.0L, b);
        printf("%s,%s\n", a, b);
    }
    return 0;
}
