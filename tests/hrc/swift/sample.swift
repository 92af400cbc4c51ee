//
//  TemperatureStore.swift
//  Keeps the last readings of each sensor.
//

import Foundation

/// A reading in degrees Celsius.
public struct Reading: Codable, Hashable {
    public let sensor: String
    public let celsius: Double
    public let takenAt: Date
}

/* Readings are kept per sensor, newest last.
   /* Nested comments are allowed in Swift. */ */
@MainActor
public final class TemperatureStore: ObservableObject {
    public static let maxReadings = 1_000
    private static let mask: UInt32 = 0xFFFF_0000
    private static let flags = 0b1010_1010
    private static let mode = 0o644
    private static let half = 0x1p-1
    private static let tiny = 1.5e-10

    @Published private(set) var readings: [String: [Reading]] = [:]
    private let queue = DispatchQueue(label: "store", qos: .utility)

    public init() {}

    public func add(_ reading: Reading) {
        var list = readings[reading.sensor, default: []]
        list.append(reading)
        if list.count > Self.maxReadings {
            list.removeFirst(list.count - Self.maxReadings)
        }
        readings[reading.sensor] = list
    }

    public func summary(for sensor: String) -> String? {
        guard let list = readings[sensor], !list.isEmpty else { return nil }
        let mean = list.map(\.celsius).reduce(0, +) / Double(list.count)
        return "Sensor \(sensor): \(list.count) readings, mean \(String(format: "%.1f", mean))\u{00B0}C\n"
    }

    func export() async throws -> Data {
        let header = """
            sensor\tcelsius
            "exported" by \(#function)
            """
        let pattern = #"^\d+(\.\d+)?$"#
        let note = #"raw with \#(pattern.count) characters"#
        #if DEBUG
        print(header, pattern, note)
        #endif
        return try JSONEncoder().encode(readings.values.flatMap { $0 })
    }
}

extension TemperatureStore {
    @objc dynamic var isEmpty: Bool { readings.isEmpty } // TODO: remove @objc
    private weak var delegate: AnyObject?
    func reset() where Self: AnyObject { readings = [:]; _ = delegate }
}
