// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;
/// @title A simple store
contract Store {
    mapping(address => uint256) public balances;
    event Stored(address indexed who, uint256 amount);
    function store() external payable {
        require(msg.value > 0.01 ether, "too little");
        balances[msg.sender] += msg.value;
        emit Stored(msg.sender, msg.value);
    }
    bytes32 constant TAG = hex"00ff";
}
