// Tests positions against a rectangular geofence held in a constant-indexed record.
native GetLatitude();
native GetLongitude();
native Alarm(code);

const {
    fenceNorth = 0,
    fenceSouth,
    fenceEast,
    fenceWest,
    fenceSize
}

new fence[fenceSize] = [55800000, 55700000, 37700000, 37500000];

bool:inside(lat, lon)
{
    return lat <= fence[fenceNorth] && lat >= fence[fenceSouth] &&
           lon <= fence[fenceEast] && lon >= fence[fenceWest];
}

forward OnPosition();

public OnPosition()
{
    if (!inside(GetLatitude(), GetLongitude()))
        Alarm(7);
}

main()
{
    Alarm(0);
}
