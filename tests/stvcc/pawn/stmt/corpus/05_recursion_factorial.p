// Recursive helpers: factorial and greatest common divisor.
native Report(channel, value);

factorial(n)
{
    if (n <= 1)
        return 1;
    return n * factorial(n - 1);
}

gcd(a, b)
{
    if (b == 0)
        return a;
    return gcd(b, a % b);
}

main()
{
    Report(1, factorial(6));
    Report(2, gcd(84, 36));
}
