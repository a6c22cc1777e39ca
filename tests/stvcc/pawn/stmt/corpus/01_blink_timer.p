// Blinks the status LED from a periodic timer.
native SetTimer(const callback{}, interval, repeat);
native SetOutput(pin, level);

const LED_PIN = 3;

new ledOn;

forward OnBlink();

public OnBlink()
{
    ledOn = !ledOn;
    SetOutput(LED_PIN, ledOn);
}

main()
{
    ledOn = 0;
    SetTimer("OnBlink", 500, 1);
}
