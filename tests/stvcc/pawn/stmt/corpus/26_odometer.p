// Odometer from speed samples, with overflow handling in a do-while loop.
native ReadSpeed();
native Report(channel, value);

const METERS_PER_KM = 1000;

new meters;
new kilometres;

add_distance(speed_kmh, seconds)
{
    meters += speed_kmh * seconds * METERS_PER_KM / 3600;
    do
    {
        if (meters < METERS_PER_KM)
            break;
        meters -= METERS_PER_KM;
        kilometres++;
    }
    while (meters > 0);
}

main()
{
    meters = 0;
    kilometres = 0;
    for (new second = 0; second < 60; second++)
        add_distance(ReadSpeed(), 1);
    Report(1, kilometres);
    Report(2, meters);
}
