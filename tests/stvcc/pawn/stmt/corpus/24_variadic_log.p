// Logging through a variadic native with tagged arguments.
native printf(const format{}, {Float, _}:...);
native Float:ReadVoltage();

static const LABEL{} = "battery";

main()
{
    new Float:volts = ReadVoltage();
    printf("%s: %f V (%d)", LABEL, volts, 3);
}
